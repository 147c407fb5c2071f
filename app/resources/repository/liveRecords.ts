/**
 * Keeps the record objects of documents that did not change between two snapshots of a live
 * list, so a view that renders one row per record redraws only the rows that changed.
 */

export interface SnapshotDocument<T> {
  id: string;
  /** Builds the record from the document; called only for documents that changed. */
  build: () => T;
}

export interface LiveRecordMemory<T> {
  /** The records of the snapshot in its order, reusing unchanged records of the previous one. */
  next(documents: readonly SnapshotDocument<T>[], changedIds: ReadonlySet<string>): T[];
}

export function liveRecordMemory<T>(): LiveRecordMemory<T> {
  let previous = new Map<string, T>();
  return {
    next(documents, changedIds) {
      const current = new Map<string, T>();
      const records = documents.map((document) => {
        const kept = changedIds.has(document.id) ? undefined : previous.get(document.id);
        const record = kept ?? document.build();
        current.set(document.id, record);
        return record;
      });
      previous = current;
      return records;
    },
  };
}
