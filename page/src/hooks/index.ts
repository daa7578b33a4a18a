export { firstControl, useRegionSwitch, type FocusRegion } from './use-region-switch/use-region-switch';
