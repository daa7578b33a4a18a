import { Button, Divider, Group, Modal, Text } from '@mantine/core';
import { APP_VERSION, type UIMessages } from '../../messages';

export const RIGHTS_NOTICE = '© 2026 torvane. All rights reserved.';

export function AboutDialog(props: { messages: UIMessages; onClose: () => void }) {
  const { messages, onClose } = props;
  return (
    <>
      <Modal.Title component="h2" fz="h3" fw={700}>
        {messages.app_title}
      </Modal.Title>
      <Divider size="md" my="sm" />
      <div>
        <Text style={{ marginTop: '16px', marginBottom: '8px' }}>
          <strong>Version:</strong> {APP_VERSION}
        </Text>
        <Text style={{ marginTop: '8px', lineHeight: '1.5' }}>{messages.app_description}</Text>
        <Text style={{ marginTop: '16px', fontSize: '14px', color: '#666' }}>{RIGHTS_NOTICE}</Text>
      </div>
      <Group justify="flex-end" mt="xl">
        <Button variant="outline" onClick={onClose}>
          OK
        </Button>
      </Group>
    </>
  );
}
