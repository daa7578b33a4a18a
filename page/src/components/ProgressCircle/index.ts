export { ProgressCircle } from './ProgressCircle';
