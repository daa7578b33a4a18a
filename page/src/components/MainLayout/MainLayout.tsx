import { Flex, Text, Title } from '@mantine/core';
import type { UIMessages } from '../../messages';
import { DropZone } from '../DropZone';

export function MainLayout(props: { messages: UIMessages }) {
  const { messages } = props;
  return (
    <div style={{ width: '100%', height: '100vh' }}>
      <Flex
        h="100%"
        direction="column"
        align="center"
        justify="flex-start"
        style={{ gap: 'var(--size-300)', padding: '16px 0 48px 0' }}
      >
        <div>
          <Title order={1} style={{ textAlign: 'center', marginBottom: '8px' }}>
            {messages.app_title}
          </Title>
          <div style={{ textAlign: 'center', maxWidth: '600px' }}>
            <Text c="gray.7" style={{ margin: '8px 0' }}>
              {messages.app_description}
            </Text>
            <Text c="gray.7" style={{ margin: '8px 0' }}>
              {messages.app_instructions}
            </Text>
          </div>
        </div>
        <DropZone messages={messages} />
      </Flex>
    </div>
  );
}
