export { firstControl, useRegionSwitch, type FocusRegion } from './use-region-switch/use-region-switch';
export { useSubscription } from './use-subscription/use-subscription';
