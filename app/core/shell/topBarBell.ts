// The application's root hands the shell the component shown at the top bar's bell place, so
// the shell does not depend on the feature behind it. The component receives `tenantUid`
// ("" when signed out).
import type { Component, InjectionKey } from 'vue';

export const topBarBellKey: InjectionKey<Component> = Symbol('top bar bell');
