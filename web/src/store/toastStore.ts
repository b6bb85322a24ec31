import { createStore } from 'zustand/vanilla';

export type ToastKind = 'info' | 'success' | 'warning' | 'error';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  title: string;
  body?: string;
  action?: ToastAction;
}

export type NewToast = Omit<Toast, 'id'>;

interface ToastState {
  toasts: Toast[];
  lastId: number;
  // When each error text was last shown, so a burst of the same failure
  // shows one toast.
  errorShownAt: ReadonlyMap<string, number>;
  push: (toast: NewToast) => number;
  dismiss: (id: number) => void;
}

const VISIBLE = 4;
const ERROR_MS = 9000;
const OTHER_MS = 5000;
const ERROR_REPEAT_MS = 4000;

export const ToastStore = createStore<ToastState>()((set, get) => ({
  toasts: [],
  lastId: 0,
  errorShownAt: new Map(),
  push: (toast) => {
    const id = get().lastId + 1;
    set({ lastId: id, toasts: [...get().toasts.slice(-(VISIBLE - 1)), { ...toast, id }] });
    setTimeout(() => get().dismiss(id), toast.kind === 'error' ? ERROR_MS : OTHER_MS);
    return id;
  },
  dismiss: (id) => {
    const toasts = get().toasts;
    if (toasts.some((t) => t.id === id)) set({ toasts: toasts.filter((t) => t.id !== id) });
  },
}));

type Extra = Pick<NewToast, 'action'>;

function pushKind(kind: ToastKind) {
  return (title: string, body?: string, extra?: Extra) =>
    ToastStore.getState().push({ kind, title, ...(body !== undefined ? { body } : {}), ...extra });
}

export const toast = {
  info: pushKind('info'),
  success: pushKind('success'),
  warning: pushKind('warning'),
  error: (title: string, body?: string, extra?: Extra): number | null => {
    const text = body || title;
    const now = Date.now();
    const { errorShownAt } = ToastStore.getState();
    const last = errorShownAt.get(text);
    if (last !== undefined && now - last < ERROR_REPEAT_MS) return null;
    ToastStore.setState({ errorShownAt: new Map(errorShownAt).set(text, now) });
    return pushKind('error')(title, body, extra);
  },
};
