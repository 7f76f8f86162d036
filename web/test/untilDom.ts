// Resolves once `check` holds, testing it again after every change of the
// document (nodes, attributes, text); it has no deadline of its own, so the
// test's timeout is the only limit.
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
