import { Flex, Text, Title } from '@mantine/core';
import type { UIMessages } from '../../messages';
import { DropZone } from '../DropZone';
import classes from './MainLayout.module.css';

export function MainLayout(props: { messages: UIMessages }) {
  const { messages } = props;
  return (
    <div className={classes.root}>
      <Flex h="100%" direction="column" align="center" justify="flex-start" className={classes.column}>
        <div>
          <Title order={1} className={classes.title}>
            {messages.app_title}
          </Title>
          <div className={classes.text}>
            <Text c="gray.7" className={classes.paragraph}>
              {messages.app_description}
            </Text>
            <Text c="gray.7" className={classes.paragraph}>
              {messages.app_instructions}
            </Text>
          </div>
        </div>
        <DropZone messages={messages} />
      </Flex>
    </div>
  );
}
