// Where the company profile editor's outside addresses point in this build. Inside the desktop
// host the page's own origin is the private app: scheme, useless to a passenger's phone, so the
// share link's origin is a build setting like the QR and widget hosts; the local profile points
// all three at the local cloud, whose stand-ins answer the same paths.
import { isLocalProfile, resolveLocalCloudUrl } from '../../../core/cloudProfile';
import { hostBridge } from '../../../core/host';

export interface ProfileAddresses {
  qrBase: string;
  widgetBase: string;
  shareOrigin: string;
}

function origin(text: string | undefined): string {
  try {
    const url = new URL((text ?? '').trim());
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.origin : '';
  } catch {
    return '';
  }
}

export function resolveProfileAddresses(
  profile: string,
  localCloudUrl: string,
  configured: { qr?: string | undefined; widget?: string | undefined; shareOrigin?: string | undefined },
): ProfileAddresses {
  if (isLocalProfile({ profile })) return { qrBase: localCloudUrl, widgetBase: localCloudUrl, shareOrigin: localCloudUrl };
  return { qrBase: origin(configured.qr), widgetBase: origin(configured.widget), shareOrigin: origin(configured.shareOrigin) };
}

export function profileAddresses(): ProfileAddresses {
  const env = import.meta.env;
  const localCloudUrl = resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001');
  return resolveProfileAddresses(env.VITE_PROFILE ?? 'local', localCloudUrl, {
    qr: env.VITE_QR_BASE_URL,
    widget: env.VITE_WIDGET_BASE_URL,
    shareOrigin: env.VITE_PASSENGER_APP_ORIGIN,
  });
}

export function mapsBrowserKey(): string {
  return import.meta.env.VITE_MAPS_BROWSER_KEY ?? '';
}

export function operatorReviewEmail(): string {
  return (import.meta.env.VITE_OPERATOR_REVIEW_EMAIL ?? '').trim().toLowerCase();
}
