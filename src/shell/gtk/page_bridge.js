// The shell's global object, injected at document start into the program's
// own pages. The native side replaces the key placeholder with this run's
// invoke key (a JSON string) before injecting the script.
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__QUIBBLEPAD__")) return;

  const key = __QP_INVOKE_KEY__;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quibblepad;
  // Captured now, before any page script runs, so a page cannot swap them.
  const post = channel ? channel.postMessage.bind(channel) : null;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PromiseCtor = Promise;
  const freeze = Object.freeze;

  // The native reply is one text: "r" + the success JSON text, or
  // "j" + the rejection JSON value.
  function settle(reply) {
    if (typeof reply !== "string" || reply.length === 0) {
      throw "the shell gave no answer";
    }
    const value = parse(reply.slice(1));
    if (reply[0] === "r") return value;
    throw value;
  }

  function invoke(cmd, args) {
    if (post === null) {
      return PromiseCtor.reject("the shell's message channel is missing");
    }
    let body;
    try {
      body = stringify({ key, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return PromiseCtor.reject("arguments are not JSON: " + String(error));
    }
    return post(body).then(settle);
  }

  const listeners = new Map();

  function on(event, handler) {
    const name = String(event);
    if (typeof handler !== "function") throw new TypeError("handler must be a function");
    let list = listeners.get(name);
    if (!list) {
      list = [];
      listeners.set(name, list);
    }
    const entry = { handler };
    list.push(entry);
    return () => {
      const current = listeners.get(name);
      if (!current) return;
      const index = current.indexOf(entry);
      if (index >= 0) current.splice(index, 1);
      if (current.length === 0) listeners.delete(name);
    };
  }

  function dispatch(event, payload) {
    const list = listeners.get(String(event));
    if (!list) return;
    for (const entry of list.slice()) {
      try {
        entry.handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, "__QUIBBLEPAD__", {
    value: freeze({ invoke, events: freeze({ on, dispatch }) }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
