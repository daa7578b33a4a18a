import { useEffect, type RefObject } from 'react';

const CONTROLS =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The region's first control in document order. */
export const firstControl = (region: HTMLElement) => region.querySelector<HTMLElement>(CONTROLS);

export interface FocusRegion {
  ref: RefObject<HTMLElement | null>;
  /** The control that takes the focus when the region is entered, or null when it has none. */
  entry: (region: HTMLElement) => HTMLElement | null;
}

/**
 * While `active`, F6 moves the keyboard focus to the next region that has a control, and
 * Shift+F6 to the one before, as desktop programs move it between their panes. A modal's
 * focus trap only keeps Tab inside it, so this is the way out of the dialog and back.
 * From outside every region, F6 enters the first and Shift+F6 the last.
 */
export function useRegionSwitch(active: boolean, regions: readonly FocusRegion[]): void {
  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'F6' || event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      const count = regions.length;
      const step = event.shiftKey ? count - 1 : 1;
      const from = regions.findIndex((region) => region.ref.current?.contains(document.activeElement));
      let at = from >= 0 ? from : event.shiftKey ? 0 : count - 1;
      for (let tried = 0; tried < count; tried++) {
        at = (at + step) % count;
        const node = regions[at].ref.current;
        const control = node && regions[at].entry(node);
        if (control) {
          control.focus();
          return;
        }
      }
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [active, regions]);
}
