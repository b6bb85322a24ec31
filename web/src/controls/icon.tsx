import { createElement, isValidElement, type ComponentType, type ReactNode } from 'react';

// An icon may be given as an element (<Plus />) or as the icon component
// itself (Plus); the style sheets size it either way.
export type IconLike = ReactNode | ComponentType<Record<string, unknown>>;

function isComponent(value: unknown): value is ComponentType<Record<string, unknown>> {
  if (typeof value === 'function') return true;
  return typeof value === 'object' && value !== null && !isValidElement(value) && '$$typeof' in value;
}

export function renderIcon(icon: IconLike): ReactNode {
  if (icon == null || icon === false) return null;
  if (isComponent(icon)) return createElement(icon, { 'aria-hidden': true });
  return icon as ReactNode;
}
