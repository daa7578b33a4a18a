export { DropIllustration } from './DropIllustration';
