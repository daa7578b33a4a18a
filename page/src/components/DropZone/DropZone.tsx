import { useCallback, useState } from 'react';
import { Button, Text } from '@mantine/core';
import { formatMessage, type UIMessages } from '../../messages';
import { raiseNotice } from '../../notices/queue';
import {
  invoke,
  listen,
  onDragDropEvent,
  openDialog,
  revealItemsInDir,
  type DragNotification,
} from '../../shell/bridge';
import { useSubscription } from '../../hooks';
import { DropIllustration } from '../DropIllustration';
import { IllustratedMessage } from '../IllustratedMessage';
import { ProgressCircle } from '../ProgressCircle';
import { failureMessage, processFiles, type ProcessResult, type Reveal } from './batch';
import classes from './DropZone.module.css';

export const ONLY_PROJECTS_TIMEOUT_MS = 3000;
export const DIALOG_FAILURE_TIMEOUT_MS = 5000;

const reveal: Reveal = (paths, single) => {
  revealItemsInDir(paths).catch((failure: unknown) => {
    console.error(single ? 'Failed to reveal file:' : 'Failed to reveal files:', failure);
  });
};

const convert = (filePath: string) => invoke<ProcessResult>('process_vlproj_file', { filePath });

export function DropZone(props: { messages: UIMessages }) {
  const { messages } = props;
  const [isProcessing, setIsProcessing] = useState(false);
  const [isDragging, setIsDragging] = useState(false);
  const [processedCount, setProcessedCount] = useState(0);
  const [totalCount, setTotalCount] = useState(0);

  const runBatch = useCallback(
    (paths: string[]) =>
      processFiles(paths, {
        convert,
        onStart: (total) => {
          setIsProcessing(true);
          setTotalCount(total);
          setProcessedCount(0);
        },
        onProgress: setProcessedCount,
        onEnd: () => {
          setIsProcessing(false);
          setProcessedCount(0);
          setTotalCount(0);
        },
        notify: raiseNotice,
        reveal,
        messages,
      }),
    [messages],
  );

  const openFileDialog = useCallback(async () => {
    try {
      const chosen = await openDialog({
        filters: [{ name: messages.file_dialog_filter_name, extensions: ['vlproj'] }],
        multiple: true,
      });
      if (chosen === null) return;
      await runBatch(typeof chosen === 'string' ? [chosen] : chosen);
    } catch (failure) {
      raiseNotice({ variant: 'negative', text: failureMessage(failure), timeout: DIALOG_FAILURE_TIMEOUT_MS });
    }
  }, [messages, runBatch]);

  const onDrag = useCallback(
    (notification: DragNotification) => {
      if (notification.type === 'enter' || notification.type === 'over') {
        setIsDragging(true);
        return;
      }
      setIsDragging(false);
      if (notification.type !== 'drop') return;
      const dropped = notification.paths ?? [];
      if (dropped.length === 0) return;
      console.log('Dropped file paths:', dropped);
      const accepted = dropped.filter((path) => path.toLowerCase().endsWith('.vlproj'));
      if (accepted.length === 0) {
        raiseNotice({ variant: 'negative', text: messages.toast_only_vlproj_files, timeout: ONLY_PROJECTS_TIMEOUT_MS });
        return;
      }
      if (accepted.length < dropped.length) {
        raiseNotice({
          variant: 'info',
          text: formatMessage(messages.toast_processing_with_ignored, [
            ['count', accepted.length],
            ['ignored', dropped.length - accepted.length],
          ]),
          timeout: ONLY_PROJECTS_TIMEOUT_MS,
        });
      }
      void runBatch(accepted);
    },
    [messages, runBatch],
  );

  useSubscription(onDragDropEvent, onDrag);
  useSubscription((notify) => listen('menu-open', notify), () => void openFileDialog());

  const view = isDragging ? 'dragging' : isProcessing ? 'processing' : 'idle';
  return (
    <div className={classes.root} data-testid="drop-zone" data-view={view}>
      <div className={classes.column}>
        {view === 'dragging' && (
          <IllustratedMessage illustration={<DropIllustration />} heading={messages.status_drop_files_here} />
        )}
        {view === 'processing' && (
          <IllustratedMessage heading={messages.status_processing}>
            {totalCount > 1 && (
              <Text className={classes.progress} data-testid="file-progress">
                {formatMessage(messages.status_file_progress, [
                  ['current', processedCount],
                  ['total', totalCount],
                ])}
              </Text>
            )}
            <ProgressCircle label="Loading…" value={totalCount > 0 ? (processedCount / totalCount) * 100 : 0} />
          </IllustratedMessage>
        )}
        {view === 'idle' && (
          <IllustratedMessage
            illustration={<DropIllustration />}
            heading={messages.status_drop_vlproj_here}
            content={messages.status_or_click_below}
          >
            <Button variant="filled" size="md" radius="xl" className={classes.select} onClick={() => void openFileDialog()}>
              {messages.button_select_files}
            </Button>
          </IllustratedMessage>
        )}
      </div>
    </div>
  );
}
