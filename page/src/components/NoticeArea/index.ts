export { NoticeArea } from './NoticeArea';
