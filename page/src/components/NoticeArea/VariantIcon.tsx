import type { NoticeVariant } from '../../notices/queue';

const PATHS: Record<NoticeVariant, string> = {
  // A tick in a circle.
  positive:
    'M10 1.5a8.5 8.5 0 1 0 0 17 8.5 8.5 0 0 0 0-17Zm4.03 6.28-4.9 5.4a1 1 0 0 1-1.43.05L5.1 10.8a1 1 0 1 1 1.38-1.44l1.86 1.78 4.2-4.64a1 1 0 0 1 1.49 1.34Z',
  // An exclamation mark in a triangle.
  negative:
    'M11.3 2.3a1.5 1.5 0 0 0-2.6 0L.96 15.9A1.5 1.5 0 0 0 2.26 18.1h15.48a1.5 1.5 0 0 0 1.3-2.2L11.3 2.3ZM10 6.5a1 1 0 0 1 1 1v4.25a1 1 0 1 1-2 0V7.5a1 1 0 0 1 1-1Zm0 7.75a1.25 1.25 0 1 1 0 2.5 1.25 1.25 0 0 1 0-2.5Z',
  // An "i" in a circle.
  info: 'M10 1.5a8.5 8.5 0 1 0 0 17 8.5 8.5 0 0 0 0-17Zm0 3.75a1.25 1.25 0 1 1 0 2.5 1.25 1.25 0 0 1 0-2.5ZM11 14a1 1 0 1 1-2 0V9.5a1 1 0 1 1 2 0V14Z',
};

const LABELS: Record<NoticeVariant, string> = {
  positive: 'Success',
  negative: 'Error',
  info: 'Information',
};

export function VariantIcon(props: { variant: NoticeVariant }) {
  return (
    <svg viewBox="0 0 20 20" width="20" height="20" role="img" aria-label={LABELS[props.variant]}>
      <path d={PATHS[props.variant]} fill="currentColor" />
    </svg>
  );
}
