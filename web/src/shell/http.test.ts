import { afterEach, describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64, fetch } from "./http";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";

let shell: InstalledShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const text = (s: string) => bytesToBase64(new TextEncoder().encode(s));

function nativeHttp(status = 200, body = '{"ok":true}') {
  return (cmd: string): unknown => {
    switch (cmd) {
      case "plugin:http|fetch":
        return 3;
      case "plugin:http|fetch_send":
        return {
          status,
          statusText: status === 200 ? "OK" : "Bad Request",
          url: "https://quibblepad.example/api/subscribe",
          headers: [["content-type", "application/json"]],
          rid: 4,
        };
      case "plugin:http|fetch_read_body":
        return { data: text(body) };
      default:
        return null;
    }
  };
}

describe("http fetch", () => {
  it("sends method, URL, headers and body and gives a browser Response", async () => {
    shell = installSimulatedShell({ respond: nativeHttp() });
    const body = JSON.stringify({ email: "a@b.co", source: "quibblepad-app" });
    const response = await fetch("https://quibblepad.example/api/subscribe", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body,
    });
    expect(shell.commands()).toEqual(["plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body"]);
    const config = shell.calls[0].args.clientConfig as Record<string, unknown>;
    expect(config.method).toBe("POST");
    expect(config.url).toBe("https://quibblepad.example/api/subscribe");
    expect(config.headers).toContainEqual(["content-type", "application/json"]);
    expect(new TextDecoder().decode(base64ToBytes(config.data as string))).toBe(body);
    expect(shell.calls[1].args).toEqual({ rid: 3 });
    expect(shell.calls[2].args).toEqual({ rid: 4 });

    expect(response).toBeInstanceOf(Response);
    expect(response.ok).toBe(true);
    expect(response.status).toBe(200);
    expect(response.url).toBe("https://quibblepad.example/api/subscribe");
    expect(response.headers.get("content-type")).toBe("application/json");
    expect(await response.json()).toEqual({ ok: true });
  });

  it("passes error statuses with their body", async () => {
    shell = installSimulatedShell({ respond: nativeHttp(400, '{"error":"already on the list"}') });
    const response = await fetch("https://quibblepad.example/api/subscribe", { method: "POST", body: "{}" });
    expect(response.ok).toBe(false);
    expect(response.status).toBe(400);
    expect(await response.json()).toEqual({ error: "already on the list" });
  });

  it("sends no body for a GET and carries binary bodies intact", async () => {
    const bytes = new Uint8Array([0, 255, 10, 13, 128]);
    shell = installSimulatedShell({
      respond: (cmd) => (cmd === "plugin:http|fetch_read_body" ? { data: bytesToBase64(bytes) } : nativeHttp()(cmd)),
    });
    const response = await fetch(new URL("https://quibblepad.example/ingest/x"));
    const config = shell.calls[0].args.clientConfig as Record<string, unknown>;
    expect(config.method).toBe("GET");
    expect(config.data).toBeNull();
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(bytes);
  });

  it("rejects when the scope refuses the URL, before anything is sent", async () => {
    shell = installSimulatedShell({
      respond: (cmd) => {
        if (cmd === "plugin:http|fetch") throw "url not allowed by the scope: https://quibblepad.example/";
        return null;
      },
    });
    await expect(fetch("https://quibblepad.example/")).rejects.toThrow(/not allowed by the scope/);
    expect(shell.commands()).toEqual(["plugin:http|fetch"]);
  });

  it("cancels the native request when aborted", async () => {
    let release: (value: unknown) => void = () => {};
    shell = installSimulatedShell({
      respond: (cmd) => {
        if (cmd === "plugin:http|fetch") return 9;
        if (cmd === "plugin:http|fetch_send") return new Promise((resolve) => (release = resolve));
        return null;
      },
    });
    const controller = new AbortController();
    const pending = fetch("https://quibblepad.example/ingest/x", { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    release({ status: 200, statusText: "OK", url: "", headers: [], rid: 10 });
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(shell.calls).toContainEqual({ cmd: "plugin:http|fetch_cancel", args: { rid: 9 } });
    expect(shell.commands()).not.toContain("plugin:http|fetch_read_body");
  });

  it("fails cleanly outside the shell", async () => {
    await expect(fetch("https://quibblepad.example/ingest/x")).rejects.toBeInstanceOf(Error);
  });
});
