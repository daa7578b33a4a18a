import { Button, Divider, Group, Modal, Text } from '@mantine/core';
import { APP_VERSION, type UIMessages } from '../../messages';
import classes from './AboutDialog.module.css';

export const RIGHTS_NOTICE = '© 2026 torvane. All rights reserved.';

export function AboutDialog(props: { messages: UIMessages; onClose: () => void }) {
  const { messages, onClose } = props;
  return (
    <>
      <Modal.Title component="h2" fz="h3" fw={700}>
        {messages.app_title}
      </Modal.Title>
      <Divider size="md" my="sm" />
      <div className={classes.content}>
        <Text className={classes.version}>
          <strong>Version:</strong> {APP_VERSION}
        </Text>
        <Text className={classes.description}>{messages.app_description}</Text>
        <Text className={classes.rights}>{RIGHTS_NOTICE}</Text>
      </div>
      <Group justify="flex-end" mt="xl">
        <Button variant="outline" onClick={onClose}>
          OK
        </Button>
      </Group>
    </>
  );
}
