import { cleanup } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { hostDouble, type HostDouble } from "../../../test/hostDouble";
import { usePanelFit } from "./usePanelFit";
import { hostOf, partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest(() => ({ page: { host: hostOf(() => host) } }));
const { render } = parts;

let host: HostDouble = hostDouble();

function Fitted({ element, width }: { element: HTMLElement | null; width?: number }) {
  usePanelFit(element, width);
  return null;
}

afterEach(() => {
  cleanup();
  host = hostDouble();
});

const fits = () => host.fits.map((fit) => [fit.width, fit.stopped]);

describe("usePanelFit", () => {
  it("fits at the panel's width, starts again with a new width and stops the old fit", () => {
    const el = document.createElement("div");
    const view = render(<Fitted element={el} />);
    view.rerender(<Fitted element={el} width={760} />);
    view.rerender(<Fitted element={el} width={760} />);
    view.rerender(<Fitted element={el} width={380} />);
    expect(host.fits.every((fit) => fit.content === el)).toBe(true);
    expect(fits()).toEqual([
      [380, true],
      [760, true],
      [380, false],
    ]);
    view.unmount();
    expect(fits().at(-1)).toEqual([380, true]);
  });

  it("fits nothing before the panel's root is there", () => {
    render(<Fitted element={null} />);
    expect(host.fits).toEqual([]);
  });
});
