export { NoticeArea, newestNoticeControl } from './NoticeArea';
