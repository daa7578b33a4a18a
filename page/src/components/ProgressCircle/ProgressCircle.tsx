import { Loader, RingProgress } from '@mantine/core';

// Indeterminate without a value, otherwise determinate on a scale of 0 to 100.
export function ProgressCircle(props: { label: string; value?: number }) {
  const { label, value } = props;
  if (value === undefined) {
    return (
      <div role="progressbar" aria-label={label} data-indeterminate="">
        <Loader size={40} />
      </div>
    );
  }
  const clamped = Math.min(100, Math.max(0, value));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={clamped}
    >
      {/* A round cap on an empty arc would draw a lone dot: at 0 the ring stays empty. */}
      <RingProgress size={56} thickness={5} roundCaps={clamped > 0} sections={[{ value: clamped, color: 'blue' }]} />
    </div>
  );
}
