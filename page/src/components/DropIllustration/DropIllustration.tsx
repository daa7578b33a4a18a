// A picture, a page with a downward arrow, and a folder: where dropped files go.
// Three filled outline shapes; the even-odd rule cuts their insides out.
const PICTURE =
  'M4 22H54a4 4 0 0 1 4 4V72a4 4 0 0 1-4 4H4a4 4 0 0 1-4-4V26a4 4 0 0 1 4-4Z' +
  'M4.5 25a1.5 1.5 0 0 0-1.5 1.5V71.5a1.5 1.5 0 0 0 1.5 1.5H53.5a1.5 1.5 0 0 0 1.5-1.5V26.5a1.5 1.5 0 0 0-1.5-1.5Z' +
  'M7 70 21 50.5 29 60.5 38.5 46 51 63.5V70Z' +
  'M17 31.5a5 5 0 1 1 0 10 5 5 0 0 1 0-10Z';

const PAGE =
  'M84 80H73a3 3 0 0 1-3-3V3a3 3 0 0 1 3-3H107.5L122 14.5V77a3 3 0 0 1-3 3H108V77H119V15.74L106.26 3H73V77H84Z' +
  'M107 5.5V15.5H117Z' +
  'M93.5 34H98.5V77H106L96 97.9 86 77H93.5Z';

const FOLDER =
  'M138 22H154.5L160.5 28H187.2a4 4 0 0 1 4 4V72a4 4 0 0 1-4 4H138a4 4 0 0 1-4-4V26a4 4 0 0 1 4-4Z' +
  'M138.5 25a1.5 1.5 0 0 0-1.5 1.5V34H188.2V32.5A1.5 1.5 0 0 0 186.7 31H159.26L153.26 25Z' +
  'M137 37V71.5a1.5 1.5 0 0 0 1.5 1.5H186.7a1.5 1.5 0 0 0 1.5-1.5V37Z';

export function DropIllustration() {
  return (
    <svg
      width="191.2"
      height="97.9"
      viewBox="0 0 191.2 97.9"
      aria-hidden="true"
      focusable="false"
      data-testid="drop-illustration"
    >
      {[PICTURE, PAGE, FOLDER].map((d) => (
        <path key={d} d={d} fill="#909090" fillRule="evenodd" />
      ))}
    </svg>
  );
}
