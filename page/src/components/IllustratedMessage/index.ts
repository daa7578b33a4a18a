export { IllustratedMessage } from './IllustratedMessage';
