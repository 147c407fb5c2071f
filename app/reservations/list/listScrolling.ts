/** Geometry of the list: the column picker's place and sideways scrolling by the wheel. */

export interface PanelPlace {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
}

/** Under the button, right-aligned with it, at least 12 px from both window edges. */
export function columnPickerPlace(button: { right: number; bottom: number }, windowWidth: number, windowHeight: number): PanelPlace {
  const width = Math.max(0, Math.min(920, windowWidth - 24));
  const left = Math.max(12, Math.min(button.right - width, windowWidth - 12 - width));
  const top = button.bottom + 8;
  return { left, top, width, maxHeight: Math.max(220, windowHeight - top - 12) };
}

export interface WheelMovement {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  shiftKey: boolean;
}

const LINE_PIXELS = 16;

/** The sideways movement in pixels a wheel event asks for, or null when it is a vertical scroll. */
export function sidewaysWheelPixels(event: WheelMovement, regionWidth: number): number | null {
  const horizontal = Math.abs(event.deltaX) > Math.abs(event.deltaY);
  if (!horizontal && !event.shiftKey) return null;
  const delta = horizontal ? event.deltaX : event.deltaY;
  const unit = event.deltaMode === 1 ? LINE_PIXELS : event.deltaMode === 2 ? regionWidth : 1;
  return delta * unit;
}

export function clampScroll(left: number, scrollWidth: number, clientWidth: number): number {
  return Math.min(Math.max(0, left), Math.max(0, scrollWidth - clientWidth));
}
