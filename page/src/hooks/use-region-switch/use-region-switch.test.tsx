// While active, F6 and Shift+F6 step the focus around the regions that have a control,
// wrapping at the ends; inactive, F6 does nothing.
import { describe, expect, it } from 'vitest';
import { fireEvent, render } from '@testing-library/react';
import { useRef } from 'react';
import { firstControl, useRegionSwitch } from './use-region-switch';

function Regions(props: { active: boolean }) {
  const a = useRef<HTMLDivElement>(null);
  const empty = useRef<HTMLDivElement>(null);
  const c = useRef<HTMLDivElement>(null);
  const regions = useRef([a, empty, c].map((ref) => ({ ref, entry: firstControl }))).current;
  useRegionSwitch(props.active, regions);
  return (
    <>
      <button>outside</button>
      <div ref={a}>
        <button>a1</button>
        <button>a2</button>
      </div>
      <div ref={empty}>text only</div>
      <div ref={c}>
        <button>c1</button>
      </div>
    </>
  );
}

const focused = () => document.activeElement?.textContent;

describe('useRegionSwitch', () => {
  it.each([
    ['F6 from outside enters the first region, then skips the empty one and wraps', false, ['a1', 'c1', 'a1']],
    ['Shift+F6 from outside enters the last region, then goes back and wraps', true, ['c1', 'a1', 'c1']],
  ])('%s', (_name, shiftKey, expected) => {
    render(<Regions active />);
    const steps = expected.map(() => {
      fireEvent.keyDown(document.activeElement ?? document.body, { key: 'F6', shiftKey });
      return focused();
    });
    expect(steps).toEqual(expected);
  });

  it('leaves a region from any of its controls, and lets F6 through while inactive', () => {
    const { getByText, rerender } = render(<Regions active />);
    getByText('a2').focus();
    fireEvent.keyDown(document.activeElement!, { key: 'F6' });
    expect(focused()).toBe('c1');
    rerender(<Regions active={false} />);
    getByText('outside').focus();
    const event = fireEvent.keyDown(document.activeElement!, { key: 'F6' });
    expect(focused()).toBe('outside');
    expect(event).toBe(true);
  });
});
