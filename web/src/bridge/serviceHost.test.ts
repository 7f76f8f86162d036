import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.unstubAllEnvs();
  vi.resetModules();
});

describe("service host", () => {
  it("is the build's setting", async () => {
    vi.stubEnv("VITE_QP_SERVICE_HOST", "svc.quibblepad.test");
    const { serviceHost, serviceOrigin } = await import("./serviceHost");
    expect(serviceHost).toBe("svc.quibblepad.test");
    expect(serviceOrigin).toBe("https://svc.quibblepad.test");
  });

  it("falls back to the reserved example domain", async () => {
    vi.stubEnv("VITE_QP_SERVICE_HOST", "");
    const { serviceHost } = await import("./serviceHost");
    expect(serviceHost).toBe("quibblepad.example");
  });
});
