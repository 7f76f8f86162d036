// fetch() over the shell's HTTP client. The native side sends the request off
// the page, limited to the URLs its scope allows; a refused URL rejects.
import { invokePlugin } from "./core";

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

interface BodyAnswer {
  data: string; // base64
}

function httpCall<T>(command: string, args: Record<string, unknown>): Promise<T> {
  return invokePlugin<T>("http", command, args);
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function abortError(signal: AbortSignal | null | undefined): unknown {
  if (signal && signal.reason !== undefined) return signal.reason;
  return new DOMException("The operation was aborted.", "AbortError");
}

const nullBodyStatus = new Set([101, 103, 204, 205, 304]);

// Same shape as the browser's fetch: (input, init) -> Response.
export async function fetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
  if (signal?.aborted) throw abortError(signal);

  // The browser's own Request normalises method, headers and every body kind.
  const request = new Request(input, init);
  const buffer = request.body === null ? null : new Uint8Array(await request.arrayBuffer());
  const headers: [string, string][] = [];
  request.headers.forEach((value, name) => headers.push([name, value]));

  const rid = await httpCall<number>("fetch", {
    clientConfig: {
      method: request.method,
      url: request.url,
      headers,
      data: buffer === null ? null : bytesToBase64(buffer),
    },
  });

  let stage: "sending" | "reading" | "done" = "sending";
  let bodyRid = -1;
  const onAbort = () => {
    if (stage === "sending") httpCall<null>("fetch_cancel", { rid }).catch(() => {});
    if (stage === "reading") httpCall<null>("fetch_cancel_body", { rid: bodyRid }).catch(() => {});
  };
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    const sent = await httpCall<SendAnswer>("fetch_send", { rid });
    if (signal?.aborted) throw abortError(signal);
    stage = "reading";
    bodyRid = sent.rid;
    const body = await httpCall<BodyAnswer>("fetch_read_body", { rid: bodyRid });
    stage = "done";
    if (signal?.aborted) throw abortError(signal);

    const bytes = base64ToBytes(body.data ?? "");
    const response = new Response(nullBodyStatus.has(sent.status) ? null : bytes, {
      status: sent.status,
      statusText: sent.statusText,
      headers: sent.headers,
    });
    Object.defineProperty(response, "url", { value: sent.url });
    return response;
  } finally {
    stage = "done";
    signal?.removeEventListener("abort", onAbort);
  }
}
