import type { ReactNode } from 'react';
import { Text, Title } from '@mantine/core';
import classes from './IllustratedMessage.module.css';

// A centred column: picture, heading, content text, then anything else.
export function IllustratedMessage(props: {
  illustration?: ReactNode;
  heading: ReactNode;
  content?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <div className={classes.root}>
      {props.illustration && <div className={classes.illustration}>{props.illustration}</div>}
      <Title order={2} className={classes.heading}>
        {props.heading}
      </Title>
      {props.content !== undefined && <Text className={classes.content}>{props.content}</Text>}
      {props.children}
    </div>
  );
}
