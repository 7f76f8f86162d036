import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Host } from "../../bridge/types";
import { hostDouble, type HostDouble } from "../../../test/hostDouble";
import { usePanelFit } from "./usePanelFit";

let host: HostDouble = hostDouble();
vi.mock("../../bridge/host", async (original) => ({
  ...(await original<typeof import("../../bridge/host")>()),
  getHost: (): Host => host,
}));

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
