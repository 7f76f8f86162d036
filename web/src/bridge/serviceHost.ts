// The host of the maker's web service, a setting of the build (the native
// build passes it as VITE_QP_SERVICE_HOST; the same host is in the HTTP
// client's URL scope). The default is a reserved example domain.
const configured: unknown = import.meta.env.VITE_QP_SERVICE_HOST;

export const serviceHost: string =
  typeof configured === "string" && configured.trim() !== "" ? configured.trim() : "quibblepad.example";

// "https://<host>" with no trailing slash.
export const serviceOrigin = `https://${serviceHost}`;
