import { useEffect, useMemo, useRef, useState } from 'react';
import { Flex, MantineProvider, Modal } from '@mantine/core';
import { invoke, listen } from '../../shell/bridge';
import type { UIMessages } from '../../messages';
import { AboutDialog } from '../AboutDialog';
import { IllustratedMessage } from '../IllustratedMessage';
import { MainLayout } from '../MainLayout';
import { NoticeArea, newestNoticeControl } from '../NoticeArea';
import { ProgressCircle } from '../ProgressCircle';
import { firstControl, useRegionSwitch, useSubscription } from '../../hooks';
import { theme } from '../../theme';
import classes from './App.module.css';

function LoadingView() {
  return (
    <div className={classes.view}>
      <Flex h="100%" direction="column" align="center" justify="center">
        <IllustratedMessage heading="Loading...">
          <div className={classes.loadingCircle}>
            <ProgressCircle label="Loading…" />
          </div>
        </IllustratedMessage>
      </Flex>
    </div>
  );
}

export function App() {
  const [messages, setMessages] = useState<UIMessages | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);
  const dialog = useRef<HTMLDivElement>(null);
  const noticeArea = useRef<HTMLElement>(null);
  // The notices stay usable under the open dialog: F6 takes the keyboard there and back.
  const regions = useMemo(
    () => [
      { ref: dialog, entry: firstControl },
      { ref: noticeArea, entry: newestNoticeControl },
    ],
    [],
  );
  useRegionSwitch(aboutOpen, regions);

  useEffect(() => {
    invoke<UIMessages>('get_ui_messages', {}).then(setMessages, (failure: unknown) => {
      console.error('Failed to load UI messages:', failure);
    });
  }, []);

  // From the very start, so that an About chosen while loading opens once the texts are in.
  useSubscription((notify) => listen('menu-about', notify), () => setAboutOpen(true));

  return (
    <MantineProvider theme={theme} forceColorScheme="light" defaultColorScheme="light">
      {messages === null ? (
        <LoadingView />
      ) : (
        <>
          <NoticeArea ref={noticeArea} />
          <div inert={aboutOpen}>
            <MainLayout messages={messages} />
          </div>
          <Modal.Root
            opened={aboutOpen}
            onClose={() => setAboutOpen(false)}
            size="lg"
            centered
            closeOnClickOutside={false}
            closeOnEscape
            trapFocus
          >
            <Modal.Overlay />
            <Modal.Content ref={dialog}>
              <Modal.Body p="lg">
                <AboutDialog messages={messages} onClose={() => setAboutOpen(false)} />
              </Modal.Body>
            </Modal.Content>
          </Modal.Root>
        </>
      )}
    </MantineProvider>
  );
}
