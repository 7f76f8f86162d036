import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { ShoutGame } from "./ShoutGame";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function stubMicrophone(getUserMedia: () => Promise<MediaStream>) {
  const mediaDevices = { getUserMedia: vi.fn(getUserMedia) };
  vi.stubGlobal("navigator", { ...navigator, mediaDevices });
  return mediaDevices.getUserMedia;
}

const useButton = () => screen.getByRole("button", { name: "use the microphone" });

describe("ShoutGame", () => {
  it("asks for nothing until pressed, then says why a refusal ends it and commits nothing", async () => {
    const getUserMedia = stubMicrophone(() => Promise.reject(new DOMException("no", "NotAllowedError")));
    const { ctx } = levelContext();
    render(<ShoutGame ctx={ctx} />);
    expect(useButton()).toHaveFocus();
    expect(getUserMedia).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(useButton()));
    expect(getUserMedia).toHaveBeenCalledOnce();
    expect(
      screen.getByText("No microphone access, so this one cannot work. Press esc and you will get a different game."),
    ).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("waits while asking, and lets a stream that arrives after leaving go at once", async () => {
    let grant: (stream: MediaStream) => void = () => {};
    stubMicrophone(() => new Promise((resolve) => (grant = resolve)));
    const stop = vi.fn();
    const close = vi.fn(() => Promise.resolve());
    vi.stubGlobal(
      "AudioContext",
      class {
        createMediaStreamSource = () => ({ connect() {}, disconnect() {} });
        createAnalyser = () => ({ fftSize: 0 });
        close = close;
      },
    );
    const { ctx } = levelContext();
    const view = render(<ShoutGame ctx={ctx} />);
    await act(async () => fireEvent.click(useButton()));
    expect(screen.getByRole("button", { name: "waiting…" })).toBeDisabled();
    view.unmount();
    await act(async () => grant({ getTracks: () => [{ stop }] } as unknown as MediaStream));
    expect(stop).toHaveBeenCalledOnce();
    expect(close).toHaveBeenCalledOnce();
  });

  it("is unavailable where the page has no microphone interface", async () => {
    vi.stubGlobal("navigator", { ...navigator, mediaDevices: undefined });
    render(<ShoutGame ctx={levelContext().ctx} />);
    await act(async () => fireEvent.click(useButton()));
    expect(
      screen.getByText("This build cannot reach a microphone. Press esc and you will get a different game."),
    ).toBeInTheDocument();
  });
});
