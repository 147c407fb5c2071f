import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => vi.resetModules());

describe('tenant data', { timeout: 30_000 }, () => {
  it('lets the document id win over a stored id field', async () => {
    const { recordFromSnapshot } = await import('./tenantData');
    expect(recordFromSnapshot({ id: 'doc-1', data: () => ({ id: 'stale', name: 'Sedan' }) } as never)).toEqual({
      id: 'doc-1',
      name: 'Sedan',
    });
    expect(recordFromSnapshot({ id: 'doc-2', data: () => undefined } as never)).toEqual({ id: 'doc-2' });
  });

  it('needs a company session for the tenant uid', async () => {
    const { requireTenantUid, tenantCollectionPath } = await import('./tenantData');
    expect(() => requireTenantUid()).toThrow('A company session is required.');
    expect(tenantCollectionPath('u1', 'clients', 'c1', 'passengers')).toBe('users/u1/clients/c1/passengers');
  });
});
