// The notice queue: which notices stand, and when each closes by itself.

export type NoticeVariant = 'positive' | 'negative' | 'info';

export interface NoticeAction {
  label: string;
  run: () => void;
}

export interface NoticeRequest {
  variant: NoticeVariant;
  text: string;
  /** Milliseconds; without it (or with an action) the notice stays until closed. */
  timeout?: number;
  action?: NoticeAction;
}

export interface Notice extends NoticeRequest {
  id: number;
  /** Set while the notice animates out: 'slide' for the newest, 'fade' for the others. */
  exiting?: 'slide' | 'fade';
}

/** A notice with a timeout stands at least this long. */
export const MIN_TIMEOUT_MS = 5000;
/** How long a closing notice animates before it is gone. */
export const EXIT_MS = 300;

/** How long a notice stands by itself, or undefined when it never closes by itself. */
export function autoCloseDelay(request: NoticeRequest): number | undefined {
  if (request.action || request.timeout === undefined) return undefined;
  return Math.max(request.timeout, MIN_TIMEOUT_MS);
}

interface Countdown {
  remaining: number;
  startedAt?: number;
  timer?: ReturnType<typeof setTimeout>;
}

export class NoticeQueue {
  private notices: Notice[] = [];
  private countdowns = new Map<number, Countdown>();
  private listeners = new Set<() => void>();
  private nextId = 1;
  private hovered = false;
  private focused = false;

  /** Raises a notice; it is shown at once, and its countdown starts now. */
  add(request: NoticeRequest): number {
    const id = this.nextId++;
    this.notices = [...this.notices, { ...request, id }];
    const delay = autoCloseDelay(request);
    if (delay !== undefined) {
      const countdown: Countdown = { remaining: delay };
      this.countdowns.set(id, countdown);
      if (!this.paused) this.start(id, countdown);
    }
    this.changed();
    return id;
  }

  /** Starts the notice's way out; it is removed once its exit animation is over. */
  close(id: number): void {
    const notice = this.notices.find((n) => n.id === id);
    if (!notice || notice.exiting) return;
    this.stop(id);
    this.countdowns.delete(id);
    const standing = this.notices.filter((n) => !n.exiting);
    const exiting = standing[standing.length - 1]?.id === id ? 'slide' : 'fade';
    this.notices = this.notices.map((n) => (n.id === id ? { ...n, exiting } : n));
    this.changed();
    setTimeout(() => {
      this.notices = this.notices.filter((n) => n.id !== id);
      this.changed();
    }, EXIT_MS);
  }

  /** The pointer is over a notice: every countdown waits. */
  setHovered(hovered: boolean): void {
    this.setPause(() => (this.hovered = hovered));
  }

  /** The keyboard focus is inside the notice area: every countdown waits. */
  setFocused(focused: boolean): void {
    this.setPause(() => (this.focused = focused));
  }

  get paused(): boolean {
    return this.hovered || this.focused;
  }

  getSnapshot = (): readonly Notice[] => this.notices;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private setPause(update: () => void): void {
    const before = this.paused;
    update();
    if (before === this.paused) return;
    for (const [id, countdown] of this.countdowns) {
      if (this.paused) this.stop(id);
      else this.start(id, countdown);
    }
  }

  private start(id: number, countdown: Countdown): void {
    countdown.startedAt = Date.now();
    countdown.timer = setTimeout(() => this.close(id), countdown.remaining);
  }

  private stop(id: number): void {
    const countdown = this.countdowns.get(id);
    if (!countdown || countdown.timer === undefined) return;
    clearTimeout(countdown.timer);
    countdown.remaining = Math.max(0, countdown.remaining - (Date.now() - countdown.startedAt!));
    countdown.timer = undefined;
  }

  private changed(): void {
    this.listeners.forEach((listener) => listener());
  }
}

/** The page's one queue: every notice of the page goes through it. */
export const noticeQueue = new NoticeQueue();

export function raiseNotice(request: NoticeRequest): number {
  return noticeQueue.add(request);
}
