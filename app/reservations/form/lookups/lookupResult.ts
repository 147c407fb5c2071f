/** Either a value or the message to show. */
export type LookupResult<T> = { ok: true; value: T } | { ok: false; message: string };
