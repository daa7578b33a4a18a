import { useEffect, useState } from 'react';
import { Flex, MantineProvider, Modal } from '@mantine/core';
import { invoke, listen, subscribe } from '../../shell/bridge';
import type { UIMessages } from '../../messages';
import { AboutDialog } from '../AboutDialog';
import { IllustratedMessage } from '../IllustratedMessage';
import { MainLayout } from '../MainLayout';
import { NoticeArea } from '../NoticeArea';
import { ProgressCircle } from '../ProgressCircle';
import { theme } from '../../theme';

function LoadingView() {
  return (
    <div style={{ width: '100%', height: '100vh' }}>
      <Flex h="100%" direction="column" align="center" justify="center">
        <IllustratedMessage heading="Loading...">
          <ProgressCircle label="Loading…" />
        </IllustratedMessage>
      </Flex>
    </div>
  );
}

export function App() {
  const [messages, setMessages] = useState<UIMessages | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);

  useEffect(() => {
    invoke<UIMessages>('get_ui_messages', {}).then(setMessages, (failure: unknown) => {
      console.error('Failed to load UI messages:', failure);
    });
  }, []);

  // From the very start, so that an About chosen while loading opens once the texts are in.
  useEffect(() => subscribe(() => listen('menu-about', () => setAboutOpen(true))), []);

  return (
    <MantineProvider theme={theme} forceColorScheme="light" defaultColorScheme="light">
      {messages === null ? (
        <LoadingView />
      ) : (
        <>
          <NoticeArea />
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
            <Modal.Content>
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
