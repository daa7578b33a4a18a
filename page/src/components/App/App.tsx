import { useEffect, useState } from 'react';
import { Flex, MantineProvider } from '@mantine/core';
import { invoke, listen, subscribe } from '../../shell/bridge';
import type { UIMessages } from '../../messages';
import { IllustratedMessage } from '../IllustratedMessage';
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
  const [, setAboutOpen] = useState(false);

  useEffect(() => {
    invoke<UIMessages>('get_ui_messages', {}).then(setMessages, (error: unknown) => {
      console.error('Failed to load UI messages:', error);
    });
  }, []);

  useEffect(() => subscribe(() => listen('menu-about', () => setAboutOpen(true))), []);

  return (
    <MantineProvider theme={theme} forceColorScheme="light" defaultColorScheme="light">
      {messages === null ? <LoadingView /> : <div data-testid="main-view" />}
    </MantineProvider>
  );
}
