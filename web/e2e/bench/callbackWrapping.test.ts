// The frame timing's wrapping of the page's callbacks, run in this file's own
// document: every callback reaches the tally under its label, and the page
// still sees its own functions (a removed listener is gone, a handler reads
// back as set).
import { beforeAll, describe, expect, it } from "vitest";
import { wrapCallbacks } from "./frameTiming";

const ran: string[] = [];
const tally = {
  run<T>(label: string, callback: () => T): T {
    ran.push(label);
    return callback();
  },
};

beforeAll(() => {
  // The wrapping is source text that the benchmark puts into the page; it is
  // run here the same way.
  // eslint-disable-next-line @typescript-eslint/no-implied-eval, @typescript-eslint/no-unsafe-call
  new Function("tally", wrapCallbacks)(tally);
});

describe("the frame timing's callback wrapping", () => {
  it("counts a listener, with its target as this, until it is removed", () => {
    const button = document.createElement("button");
    const targets: unknown[] = [];
    const listener = function (this: unknown) {
      targets.push(this);
    };
    button.addEventListener("click", listener);
    button.click();
    button.removeEventListener("click", listener);
    button.click();
    expect(targets).toEqual([button]);
    expect(ran.splice(0)).toEqual(["event click"]);
  });

  it("counts an on-handler, and reads it back as set", () => {
    const channel = new MessageChannel();
    const handler = () => undefined;
    channel.port1.onmessage = handler;
    expect(channel.port1.onmessage).toBe(handler);
    const button = document.createElement("button");
    let clicks = 0;
    button.onclick = () => void clicks++;
    button.click();
    expect(clicks).toBe(1);
    expect(ran.splice(0)).toEqual(["event click"]);
    channel.port1.close();
  });

  it("counts timers, with their arguments", async () => {
    const value = await new Promise((done) => setTimeout(done, 0, "given"));
    expect(value).toBe("given");
    expect(ran.splice(0)).toEqual(["timeout"]);
  });
});
