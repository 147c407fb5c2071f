// Test doubles that refuse every call they were not told about, so a test cannot pass by
// accident through an unexpected path.
export function strictFake<T extends object>(name: string, implemented: Partial<T>): T {
  return new Proxy(implemented as T, {
    get(target, property, receiver) {
      if (property in target) return Reflect.get(target, property, receiver) as unknown;
      if (property === 'then' || typeof property === 'symbol') return undefined;
      return () => {
        throw new Error(`${name}.${String(property)} is not expected in this test`);
      };
    },
  });
}
