// Waits for conditions, never for a time: each helper resolves once its
// condition holds and tests it again only when something it watches changes.
// None has a deadline of its own; the test's timeout is the only limit.

// After every change of the document (nodes, attributes, text).
export function untilDom(check: () => boolean, root: Node = document.body): Promise<void> {
  return new Promise((resolve) => {
    if (check()) return resolve();
    const observer = new MutationObserver(() => {
      if (!check()) return;
      observer.disconnect();
      resolve();
    });
    observer.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
  });
}

interface WatchedStore<S> {
  getState(): S;
  subscribe(listener: (state: S) => void): () => void;
}

// After every change of a zustand store's state.
export function untilState<S>(store: WatchedStore<S>, check: (state: S) => boolean): Promise<void> {
  return new Promise((resolve) => {
    if (check(store.getState())) return resolve();
    const stop = store.subscribe((state) => {
      if (!check(state)) return;
      stop();
      resolve();
    });
  });
}

interface PersistedStore {
  persist: { hasHydrated(): boolean; onFinishHydration(listener: () => void): () => void };
}

// Once a persisted store's read of its stored value has ended.
export function untilHydrated(store: PersistedStore): Promise<void> {
  return new Promise((resolve) => {
    if (store.persist.hasHydrated()) return resolve();
    const stop = store.persist.onFinishHydration(() => {
      stop();
      resolve();
    });
  });
}
