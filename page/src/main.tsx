import { createRoot } from 'react-dom/client';
import '@mantine/core/styles.css';
import './tokens.css';
import { App } from './components/App';
// The page's own rules come last in the stylesheet.
import './page.css';

// No StrictMode: its doubled effects would ask the native side twice for the texts.
createRoot(document.getElementById('root')!).render(<App />);
