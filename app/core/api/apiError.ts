export class ApiError extends Error {
  override readonly name = 'ApiError';
  readonly status: number;
  readonly data: unknown;

  constructor(message: string, status: number, data: unknown) {
    super(message);
    this.status = status;
    this.data = data;
  }
}

function hasVisibleText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

/** The message a failed response carries, judged only by the first of its message fields that is present. */
export function deriveApiErrorMessage(body: unknown, status: number): string {
  if (body && typeof body === 'object' && !Array.isArray(body)) {
    const fields = body as Record<string, unknown>;
    const first = ['message', 'error', 'detail']
      .map((name) => fields[name])
      .find((value) => value !== undefined && value !== null && value !== '');
    if (hasVisibleText(first)) return first;
  } else if (hasVisibleText(body)) {
    return body;
  }
  return `Request failed (${status}).`;
}
