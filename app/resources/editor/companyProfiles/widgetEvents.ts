// The booking events the widget sends to Google Analytics 4 when analytics is on.
export const TRACKED_WIDGET_EVENTS: readonly { name: string; when: string }[] = [
  { name: 'booking_started', when: 'First Continue click in Trip details.' },
  { name: 'booking_step_continue_click1', when: 'Every Continue attempt in Trip details.' },
  { name: 'booking_step_completed', when: 'A booking step passes validation.' },
  { name: 'vehicle_item_selected2', when: 'A vehicle is selected in step 2.' },
  { name: 'booking_step_continue_click3', when: 'Every Continue attempt in Extras.' },
  { name: 'booking_submit', when: 'The validated reservation or quote is submitted.' },
  { name: 'purchase', when: 'The reservation API creates a reservation.' },
  { name: 'generate_lead', when: 'The quote-request API succeeds.' },
  { name: 'auth_login_cta_click', when: 'A passenger opens the login dialog.' },
  { name: 'auth_register_cta_click', when: 'A passenger opens registration.' },
  { name: 'auth_google_login_cta_click', when: 'Google login is selected during checkout.' },
  { name: 'auth_facebook_login_cta_click', when: 'Facebook login is selected during checkout.' },
  { name: 'login', when: 'Authentication succeeds.' },
  { name: 'sign_up', when: 'Password registration creates the passenger account.' },
];
