export { AboutDialog, RIGHTS_NOTICE } from './AboutDialog';
