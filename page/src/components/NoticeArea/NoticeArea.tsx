import { useEffect, useRef, useSyncExternalStore, type FocusEvent, type Ref } from 'react';
import { Button, Notification } from '@mantine/core';
import { useMergedRef } from '@mantine/hooks';
import { noticeQueue as defaultQueue, type Notice, type NoticeQueue } from '../../notices/queue';
import { VariantIcon } from './VariantIcon';
import classes from './NoticeArea.module.css';

function NoticeItem(props: { notice: Notice; queue: NoticeQueue }) {
  const { notice, queue } = props;
  const hovered = useRef(false);
  const hover = (over: boolean) => {
    hovered.current = over;
    queue.setHovered(over);
  };
  // A notice closed under the pointer gets no mouseleave.
  useEffect(() => () => void (hovered.current && queue.setHovered(false)), [queue]);
  return (
    <div
      className={classes.item}
      data-notice=""
      data-variant={notice.variant}
      data-exiting={notice.exiting}
      role={notice.variant === 'negative' ? 'alert' : 'status'}
      onMouseEnter={() => hover(true)}
      onMouseLeave={() => hover(false)}
    >
      <Notification
        className={classes.notice}
        classNames={{ icon: classes.icon, body: classes.body, description: classes.text, closeButton: classes.close }}
        icon={<VariantIcon variant={notice.variant} />}
        withCloseButton
        closeButtonProps={{ 'aria-label': 'Close' }}
        onClose={() => queue.close(notice.id)}
      >
        <span className={classes.message}>{notice.text}</span>
        {notice.action && (
          <Button
            className={classes.action}
            variant="outline"
            size="compact-sm"
            radius="xl"
            onClick={notice.action.run}
          >
            {notice.action.label}
          </Button>
        )}
      </Notification>
    </div>
  );
}

/** The first control of the newest notice that is not on its way out: where the keyboard enters. */
export function newestNoticeControl(area: HTMLElement): HTMLElement | null {
  const standing = area.querySelectorAll('[data-notice]:not([data-exiting])');
  return standing[standing.length - 1]?.querySelector<HTMLElement>('button') ?? null;
}

// Fixed at the bottom centre, above everything; the newest notice is nearest the bottom.
export function NoticeArea(props: { queue?: NoticeQueue; ref?: Ref<HTMLElement> }) {
  const queue = props.queue ?? defaultQueue;
  const notices = useSyncExternalStore(queue.subscribe, queue.getSnapshot);
  const area = useRef<HTMLElement>(null);
  const ref = useMergedRef(area, props.ref);
  // A focused notice that closes takes the focus with it, without a blur event.
  useEffect(() => {
    if (!area.current?.contains(document.activeElement)) queue.setFocused(false);
  }, [notices, queue]);
  const onBlur = (event: FocusEvent<HTMLElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) queue.setFocused(false);
  };
  return (
    <section
      ref={ref}
      className={classes.area}
      aria-label="Notifications"
      data-empty={notices.length === 0 || undefined}
      onFocus={() => queue.setFocused(true)}
      onBlur={onBlur}
    >
      {notices.map((notice) => (
        <NoticeItem key={notice.id} notice={notice} queue={queue} />
      ))}
    </section>
  );
}
