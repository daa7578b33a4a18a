// The determinate ring draws an arc for its share and nothing else: no lone round cap at 0.
import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { MantineProvider } from '@mantine/core';
import { ProgressCircle } from './ProgressCircle';

// The drawn length of each arc, and whether its ends are round.
function arcs(container: HTMLElement) {
  return Array.from(container.querySelectorAll('circle')).map((circle) => ({
    length: Number.parseFloat(circle.getAttribute('stroke-dasharray') ?? '0'),
    round: circle.getAttribute('stroke-linecap') === 'round',
  }));
}

describe('ProgressCircle', () => {
  it.each([
    [0, 0],
    [-5, 0],
    [100 / 3, 100 / 3],
    [100, 100],
    [250, 100],
  ])('at %d shows %d on a scale of 0 to 100, with no cap on an empty arc', (value, shown) => {
    const { container } = render(
      <MantineProvider>
        <ProgressCircle label="Loading…" value={value} />
      </MantineProvider>,
    );
    expect(Number(screen.getByRole('progressbar', { name: 'Loading…' }).getAttribute('aria-valuenow'))).toBeCloseTo(shown, 9);
    const drawn = arcs(container);
    // The track and the value's arc.
    expect(drawn).toHaveLength(2);
    expect(drawn.filter((arc) => arc.round && arc.length === 0)).toEqual([]);
    expect(drawn.some((arc) => arc.round)).toBe(shown > 0);
  });

  it('without a value is an indeterminate spinner', () => {
    render(
      <MantineProvider>
        <ProgressCircle label="Loading…" />
      </MantineProvider>,
    );
    const circle = screen.getByRole('progressbar', { name: 'Loading…' });
    expect(circle.hasAttribute('aria-valuenow')).toBe(false);
    expect(circle.hasAttribute('data-indeterminate')).toBe(true);
  });
});
