// Motion's animation and gesture code for its `m` components: a chunk of its
// own, fetched once the panel has drawn (see loadMotionFeatures).
export { domAnimation } from "motion/react";
