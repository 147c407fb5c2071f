// Theme and sidebar state persist in local storage so they survive restarts.
import { ref } from 'vue';

export type WorkspaceTheme = 'light' | 'dark';

export const themeStorageKey = 'tovra-company-theme';
export const sidebarCollapsedStorageKey = 'tovra-company-sidebar-collapsed';

function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage can be unavailable (private mode, quota); the setting then lasts for this run only.
  }
}

export const workspaceTheme = ref<WorkspaceTheme>(readStored(themeStorageKey) === 'dark' ? 'dark' : 'light');
export const sidebarCollapsed = ref(readStored(sidebarCollapsedStorageKey) === 'true');

export function applyWorkspaceTheme(theme: WorkspaceTheme = workspaceTheme.value): void {
  workspaceTheme.value = theme;
  document.documentElement.classList.toggle('theme-dark', theme === 'dark');
  writeStored(themeStorageKey, theme);
}

export function setSidebarCollapsed(collapsed: boolean): void {
  sidebarCollapsed.value = collapsed;
  writeStored(sidebarCollapsedStorageKey, collapsed ? 'true' : 'false');
}
