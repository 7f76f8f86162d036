// The one scan at the start, as soon as the stage has a size; an answer that
// comes after leaving is ignored. `changed` must keep its identity, or a
// render while scanning would drop the scan's answer.
import { type RefObject, useEffect } from "react";
import type { WifiNetwork } from "../../bridge/types";
import type { NetworkContext } from "../contexts";
import { pickFishNetworks } from "./fishingMath";
import type { Pond } from "./pond";

// What a scan's answer (null: the scan failed) makes of the pond: fish to
// catch, or nothing biting.
export function answerScan(pond: Pond, networks: readonly WifiNetwork[] | null, current: string | null): void {
  const choice = networks ? pickFishNetworks(networks, current) : [];
  if (choice.length === 0) pond.phase = "empty";
  else pond.stock(choice);
}

export function usePondScan(
  pond: Pond,
  measured: boolean,
  ctxRef: RefObject<Pick<NetworkContext, "scan" | "current">>,
  changed: () => void,
): void {
  useEffect(() => {
    if (!measured || pond.phase !== "scanning") return;
    let cancelled = false;
    const { scan, current } = ctxRef.current;
    const answer = (networks: readonly WifiNetwork[] | null) => {
      if (cancelled) return;
      answerScan(pond, networks, current);
      changed();
    };
    scan().then(answer, () => answer(null));
    return () => {
      cancelled = true;
    };
  }, [measured, pond, ctxRef, changed]);
}
