import { createApp, h } from 'vue';

createApp({ render: () => h('main', { class: 'boot' }, 'Loading company workspace…') }).mount('#app');
