// Serves the built page (web/dist) on loopback, the way the shell serves its
// embedded assets: "/" is index.html, everything else is a file of the build.
import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, resolve, sep } from "node:path";

const mediaTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
};

const distDir = resolve(import.meta.dirname, "..", "dist");

export interface PageServer {
  origin: string;
  // Holds back the answers to requests whose path matches, until the
  // returned function lets them (and later ones) go.
  hold(path: RegExp): () => void;
  close(): Promise<void>;
}

export interface ServeOptions {
  // Answers with the headers that make the page cross-origin isolated, which
  // in Chromium steps the page clock by 5 µs instead of 100 µs.
  crossOriginIsolated?: boolean;
}

const isolationHeaders = {
  "cross-origin-opener-policy": "same-origin",
  "cross-origin-embedder-policy": "require-corp",
};

export async function serveDist(root = distDir, options: ServeOptions = {}): Promise<PageServer> {
  if (!existsSync(join(root, "index.html"))) {
    throw new Error(`no built page in ${root}: run npm run build first`);
  }
  const holds: { path: RegExp; waiting: (() => void)[] }[] = [];
  const server: Server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://localhost");
    const held = holds.find((h) => h.path.test(url.pathname));
    if (held) {
      held.waiting.push(() => answer(url, response));
      return;
    }
    answer(url, response);
  });
  const answer = (url: URL, response: ServerResponse) => {
    let path: string;
    try {
      path = decodeURIComponent(url.pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path === "/") path = "/index.html";
    const file = resolve(root, `.${path}`);
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    response.writeHead(200, {
      "content-type": mediaTypes[extname(file)] ?? "application/octet-stream",
      "cache-control": "no-store",
      ...(options.crossOriginIsolated ? isolationHeaders : {}),
    });
    createReadStream(file).pipe(response);
  };
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    hold(path) {
      const entry = { path, waiting: [] as (() => void)[] };
      holds.push(entry);
      return () => {
        const at = holds.indexOf(entry);
        if (at >= 0) holds.splice(at, 1);
        entry.waiting.splice(0).forEach((go) => go());
      };
    },
    close: () => {
      // Held answers go first, or their connections would keep the server open.
      for (const entry of holds.splice(0)) entry.waiting.splice(0).forEach((go) => go());
      return new Promise<void>((done) => server.close(() => done()));
    },
  };
}
