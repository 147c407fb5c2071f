/// <reference types="vite/client" />
declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}

interface ImportMetaEnv {
  readonly VITE_PROFILE?: string;
  readonly VITE_LOCAL_CLOUD_URL?: string;
  readonly VITE_FIREBASE_API_KEY?: string;
  readonly VITE_FIREBASE_AUTH_DOMAIN?: string;
  readonly VITE_FIREBASE_DATABASE_URL?: string;
  readonly VITE_FIREBASE_PROJECT_ID?: string;
  readonly VITE_FIREBASE_STORAGE_BUCKET?: string;
  readonly VITE_FIREBASE_APP_ID?: string;
  readonly VITE_COMPANY_API_BASE_URL?: string;
  readonly VITE_MAPS_BASE_URL?: string;
  readonly VITE_MAPS_BROWSER_KEY?: string;
  readonly VITE_OPERATOR_REVIEW_EMAIL?: string;
  readonly VITE_OPERATOR_BASE_LICENSE?: string;
  /** Cloud profile: the QR-code image service, the hosted booking widget and the origin of
   * passenger-app share links. The local profile uses the local cloud for all three. */
  readonly VITE_QR_BASE_URL?: string;
  readonly VITE_WIDGET_BASE_URL?: string;
  readonly VITE_PASSENGER_APP_ORIGIN?: string;
  /** The vector base map's style address in the cloud profile (the local profile uses the local cloud's). */
  readonly VITE_MAP_STYLE_URL?: string;
  /** NYC Open Data in the cloud profile (the local profile uses the local cloud's stand-in). */
  readonly VITE_NYC_OPEN_DATA_BASE_URL?: string;
  /** The card-entry script's host in the cloud profile (the local profile uses the local cloud's stand-in). */
  readonly VITE_STRIPE_JS_BASE_URL?: string;
  /** The administrative boundary service in the cloud profile (the local profile uses the local cloud's stand-in). */
  readonly VITE_GEOAPIFY_BASE_URL?: string;
  /** The boundary service's key: 32 hexadecimal characters. */
  readonly VITE_GEOAPIFY_API_KEY?: string;
  /** The TLC information pages the submission dialog links to. */
  readonly VITE_TLC_TRIP_RECORD_INSTRUCTIONS_URL?: string;
  readonly VITE_TLC_DISPATCH_APP_DISCLOSURE_URL?: string;
  readonly VITE_TLC_INFORMATION_SECURITY_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
